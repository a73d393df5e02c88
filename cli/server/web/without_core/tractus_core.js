// The tool's page where it was built without the core for the browser: no
// core to create, so the server analyses. Served in place of the browser
// build's tractus_core.js, so that the page's probe for it is answered
// without a failed request.
export default null;

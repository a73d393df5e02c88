# The page's files in cli/server/web/, which the tool builds in and the
# browser build copies beside the core: one list for both.
set(tractus_web_page_files index.html style.css app.js analysis_source.js drawings.js outline_drag.js
  live_sound.js live_worklet.js recording_copy.js)
# The core in the browser, beside the page (see wasm/CMakeLists.txt).
set(tractus_web_core_files tractus_core.js tractus_core.wasm)

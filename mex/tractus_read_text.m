%TRACTUS_READ_TEXT The text of a file, read as every front end reads it.
%   TEXT = TRACTUS_READ_TEXT(PATH, KIND) is the text of the file PATH, read
%   under the file policy of KIND: 'score' (at most 64 MB), 'tube',
%   'track', 'data' (16 MB each) or 'vowels' (1 MB). Only a regular file is
%   read: a FIFO, a device or a folder is refused at once with its path, and
%   so is a file larger than the cap of its kind, without being read. A
%   UTF-8 byte-order mark is dropped and CR LF and CR end lines as LF does;
%   a NUL byte or a UTF-16 file is refused with its place.
%
%   The friendly functions read their files through it (TRACTUS_SYNTHESISE
%   its score file). A refused or unreadable file ends the call with the
%   reason; a PATH or KIND that is no text with tractus:badArgument.
%
%   Example:
%     score = jsondecode(tractus_read_text('examples/scores/diphthong.json', 'score'));
%
%   See also TRACTUS_SYNTHESISE.

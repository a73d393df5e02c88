function cleanup = enter_data_snapshot()
%ENTER_DATA_SNAPSHOT Moves into a scratch folder holding a copy of the
%   data/ folder of the current folder, so that edits to the source tree
%   while a long test runs do not change what it reads. Keep the returned
%   object: when it is cleared, Octave goes back and the copy is removed.
  source_dir = pwd();
  snapshot = tempname();
  copy_data(source_dir, snapshot);
  cleanup = onCleanup(@() remove_scratch(snapshot, source_dir));
  cd(snapshot);
end

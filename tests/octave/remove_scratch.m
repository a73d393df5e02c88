function remove_scratch(scratch, source_dir)
%REMOVE_SCRATCH Returns to SOURCE_DIR and removes the folder SCRATCH with
%   everything in it.
  cd(source_dir);
  confirm_recursive_rmdir(false, 'local');
  rmdir(scratch, 's');
end

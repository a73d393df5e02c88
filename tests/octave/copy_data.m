function copy_data(source_dir, destination)
%COPY_DATA Copies the data/ folder of SOURCE_DIR into DESTINATION.
  mkdir(fullfile(destination, 'data'));
  copyfile(fullfile(source_dir, 'data', '*'), fullfile(destination, 'data'));
end

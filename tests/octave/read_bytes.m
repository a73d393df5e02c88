function bytes = read_bytes(file)
%READ_BYTES The bytes of FILE as a uint8 row.
  handle = fopen(file, 'r');
  bytes = fread(handle, Inf, 'uint8=>uint8')';
  fclose(handle);
end

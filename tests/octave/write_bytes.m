function write_bytes(file, bytes)
%WRITE_BYTES Writes BYTES (bytes or text) into FILE, replacing what it held.
  handle = fopen(file, 'w');
  fwrite(handle, bytes);
  fclose(handle);
end

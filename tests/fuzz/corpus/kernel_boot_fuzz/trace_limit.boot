limit trace-bytes 65536
limit trace-bytes 18446744073709551615
program A a

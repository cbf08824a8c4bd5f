// The host's files as the sources and sinks of text streams.
#pragma once

#include "host.h"
#include "text_stream.h"

// A source that reads file, and a sink that writes it; both keep a pointer
// to file, which must outlive them.
byte_source host_file_source(host_file& file);
byte_sink host_file_sink(host_file& file);

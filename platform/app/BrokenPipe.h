#pragma once

// Ignores SIGPIPE for the whole process, so that a write to a socket or pipe whose other end has
// gone fails with EPIPE instead of ending the program. Our own sends use MSG_NOSIGNAL, but the
// libraries the programs load (SANE backends, libcurl, CUPS) write to sockets without it.
// Called first thing in main, before any thread starts.
void IgnoreBrokenPipes();

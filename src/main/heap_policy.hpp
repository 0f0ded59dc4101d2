#pragma once

namespace brindlex::app {

// Keeps the memory the program frees within the process, ready for the next command, instead of
// handing it back to the system at each release and taking it fresh again: every fresh page costs a
// fault and a zero-fill, and a command that writes a large reply (the credential list) would pay them
// anew on every call. Call once at start, before anything large is allocated.
//
// Blocks of up to 32 MiB come from the heap and the heap keeps up to 64 MiB free at its top: the
// sizes glibc settles on by itself once the program has freed its first large block, taken from the
// start. Nothing freed is kept unwiped that glibc would not keep: the program's allocation functions
// wipe every block before releasing it.
void keep_freed_memory();

} // namespace brindlex::app

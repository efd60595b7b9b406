#pragma once

// The heap set-up the store asks of the program that uses it.
//
// A search of a large library makes a hundred thousand resources, each a
// handful of small blocks, and drops the list it replaces, freeing as many.
// glibc keeps freed small blocks in fast lists and merges them all into the
// heap at the next large request: the merge then costs as much as reading
// the rows did, and lands in the middle of the next search. With the fast
// lists off, each block joins the heap as it is freed, and the per-thread
// block caches still serve repeated small requests.
//
// The program calls this once as it starts, before it reads a library.
namespace StoreHeap {
void prepare();
}

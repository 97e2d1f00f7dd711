#pragma once
// The process's heap in large pages where the system offers them.
//
// A run touches tens of megabytes of fresh heap (SQLite's page cache, the
// rows it reads, the lists of a dismissal), and every 4 KiB page of it
// costs the kernel a fault on first touch. On the virtual machines these
// programs run on a fault is dear: an import of 10,000 members spent about
// a tenth of its time in them. Called first thing in main(), before the
// heap has grown, this reserves the heap's room at once and asks the kernel
// to back it with 2 MiB pages (transparent huge pages, "madvise" mode),
// and keeps blocks up to 32 MiB on that heap instead of in mappings of
// their own. Where the C library or the kernel cannot (another libc,
// huge pages off), it changes nothing; it never fails the program.
void prepararMemoriaDoProcesso();

/* Tarvenix: the calling convention of both C interfaces, FC_ and TVX_. */
#ifndef TARVENIX_CALL_H
#define TARVENIX_CALL_H

/* Calling convention: cdecl on 32-bit Windows, the platform default elsewhere. */
#if defined(_WIN32) && !defined(_WIN64)
#define FC_CALL __cdecl
#else
#define FC_CALL
#endif

/* Hosts on x86-64 ELF systems call the exports through the global offset table rather than
   through a stub of the procedure linkage table: one jump less per call, which the shortest
   calculations feel. Nothing else about the call changes. */
#if !defined(_WIN32) && defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(noplt)
#define TARVENIX_NO_PLT __attribute__((noplt))
#endif
#endif
#ifndef TARVENIX_NO_PLT
#define TARVENIX_NO_PLT
#endif

#endif /* TARVENIX_CALL_H */

/* Tarvenix: the calling convention of both C interfaces, FC_ and TVX_. */
#ifndef TARVENIX_CALL_H
#define TARVENIX_CALL_H

/* Calling convention: cdecl on 32-bit Windows, the platform default elsewhere. */
#if defined(_WIN32) && !defined(_WIN64)
#define FC_CALL __cdecl
#else
#define FC_CALL
#endif

#endif /* TARVENIX_CALL_H */

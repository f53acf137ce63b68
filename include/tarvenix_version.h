/* Tarvenix: the version of the library these headers belong to, for both C interfaces. */
#ifndef TARVENIX_VERSION_H
#define TARVENIX_VERSION_H

/* Hosts compare these with what TVX_GetVersion reports to find the library they run with. A
 * change of the major number changes the shared libraries' soname; minor releases only add. */
#define TARVENIX_VERSION_MAJOR 1
#define TARVENIX_VERSION_MINOR 1
#define TARVENIX_VERSION_PATCH 0
#define TARVENIX_VERSION "1.1.0"

#endif /* TARVENIX_VERSION_H */

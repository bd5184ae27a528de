/* Desktop objects of the PM layer: folders and program objects, kept in the
 * PM layer's object store. Every program object is also a launcher of the
 * host desktop (a freedesktop desktop entry) and every folder a menu
 * directory, so that the desktop's menu and its "Open with" show them. */
#ifndef PM_PMWP_H
#define PM_PMWP_H

#include "pmtypes.h"

PM_EXTERN_C_BEGIN

#define CO_FAILIFEXISTS 0UL
#define CO_REPLACEIFEXISTS 1UL
#define CO_UPDATEIFEXISTS 2UL

/* Makes an object of class "wpFolder" or "wpProgram" with a title, a setup
 * string of KEY=VALUE pairs separated by ";" (OBJECTID, EXENAME, PARAMETERS,
 * STARTUPDIR, ASSOCFILTER, ASSOCTYPE; blanks around "=" do not count) in a
 * location: "<WP_DESKTOP>" or the object id of a folder. An object that
 * exists already (the same object id, or without one the same class, title
 * and location) is kept (CO_FAILIFEXISTS: the call fails), replaced
 * (CO_REPLACEIFEXISTS) or given the new settings (CO_UPDATEIFEXISTS).
 * Returns the object's handle, or NULLHANDLE on failure. Texts are code
 * page 850. */
PMAPI HOBJECT WinCreateObject(PCSZ pszClassName, PCSZ pszTitle, PCSZ pszSetupString, PCSZ pszLocation, ULONG ulFlags);

/* Removes an object, and a folder with what it holds. */
PMAPI BOOL WinDestroyObject(HOBJECT hObject);

/* The handle of the object with an object id such as "<MY_FOLDER>". */
PMAPI HOBJECT WinQueryObject(PCSZ pszObjectID);

PM_EXTERN_C_END

#endif

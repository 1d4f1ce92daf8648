// The calling convention of everything that crosses between the host and
// the module: TessalyPlugIn, the commands' entry procedures, the host
// services and the progress callbacks they take. It is the C convention
// (the caller removes the arguments): the variadic services, TsMsgBox and
// TsSetDlgItemText, can have no other, and one rule for all keeps the two
// sides from disagreeing. Window, dialog and timer procedures are not part
// of this: they follow the system's CALLBACK convention.
#pragma once

#ifdef _WIN32
#define TSY_CALL __cdecl
#else
#define TSY_CALL
#endif

// For windows_cross_check.sh on a Linux Qt that no longer ships its Windows-only headers
// (Debian 13's): Qt's GUI headers, compiled for Windows, include this one and then name these
// Windows handle types in their Windows-only conversions. Each is declared as <windows.h>
// declares it under STRICT, a pointer to a struct of its own, so that a later <windows.h>
// declares the same types. Only the types those headers name are here; should a newer Qt
// name another, the compiler says which.
#pragma once

struct HBITMAP__;
typedef HBITMAP__ *HBITMAP;
struct HICON__;
typedef HICON__ *HICON;
struct HRGN__;
typedef HRGN__ *HRGN;

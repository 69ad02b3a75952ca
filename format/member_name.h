/* The rule for member names, one for the installer (which writes nothing of
 * a package that breaks it) and the tool (which refuses to build one and
 * says why): a member is a file of its own in the Windows directory. */
#ifndef QUORBELL_MEMBER_NAME_H
#define QUORBELL_MEMBER_NAME_H

enum MemberNameFault {
    NAME_PLAIN,                 /* a plain file name */
    NAME_EMPTY,
    NAME_SEPARATOR,             /* '\' or '/': the file would land elsewhere */
    NAME_CONTROL,               /* a byte below 0x20 */
    NAME_FORBIDDEN,             /* one of : * ? " < > |, refused by Windows */
    NAME_TRAILING_DOT_OR_SPACE, /* dropped by Windows; "." and ".." end so */
    NAME_DEVICE,                /* CON, PRN, AUX, NUL, COM1-9, LPT1-9 */
    NAME_SETTINGS_FILE,         /* system.ini or win.ini, the install's own */
};

/* The first fault of `name`, a NUL-terminated ANSI string, in the order
 * above; for a fault in one character (separator, control, forbidden) its
 * index goes to *at when `at` is given. A device name counts whatever
 * extension follows it and with spaces at the stem's end, as Windows
 * opens the device for all of them. */
MemberNameFault memberNameFault(const char *name, unsigned *at = nullptr);

/* Whether two names (Windows-1252) are the same file name to Windows,
 * which compares them without case. */
bool sameFileName(const char *a, const char *b);

#endif

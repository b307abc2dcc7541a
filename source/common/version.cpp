/* The tool's version: the number the version banner shows, and the identification
 * text that what(1)-style tools find in the binary (the program never reads it).
 * SPDX-License-Identifier: MIT */
#include "argdata.h"

const char kylogVersionNumber[sizeof KYLOG_VERSION] = KYLOG_VERSION;

/* Kept although nothing refers to it: the banner's number above draws this object
 * into the program, and "used" keeps the compiler from dropping the text. */
extern "C" __attribute__((used)) const char kyulVersion[] = "@(#)brellog kylogcfg " KYLOG_VERSION;

/* The command front end: the parse of the command line into the argument record, the
 * validation that selects one operation, and the split of one Name=Value setting argument.
 * SPDX-License-Identifier: MIT */
#ifndef KYLOGCFG_FRONTEND_H
#define KYLOGCFG_FRONTEND_H

#include "argdata.h"

/* 0 when the command line was parsed and validated; anything else means it is refused. */
int ParseArgs(int argc, char **argv);
int ValidateOptions(void);
/* Splits text in place into the record's key and value; 0 for every argument. */
int parseSettingData(char *text, SettingData *record);

#endif

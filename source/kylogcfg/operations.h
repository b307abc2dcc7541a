/* The operations behind the command line, one family to a file: dispatch, applying
 * settings to a record, adding, removing, deleting, the host-wide settings, listings and
 * setting reports. Only what another file calls is declared here.
 * SPDX-License-Identifier: MIT */
#ifndef KYLOGCFG_OPERATIONS_H
#define KYLOGCFG_OPERATIONS_H

#include <stdint.h>

#include <string>

#include "argdata.h"

/* How many entries the library is asked to fill. */
#define ORIGINATOR_CAPACITY 200  /* originator ids of one product */
#define RECORD_CAPACITY 200      /* records (originators and log sets) of one product */
#define PRODUCT_CAPACITY 200     /* registered products */
#define ALL_RECORDS_CAPACITY 1024 /* originator records of all products */

/* dispatch.cpp: runs the operation that the validation selected; returns its status. */
int ConfigureSettings(void);
/* The exit status that a run's status becomes. */
int ExitStatusOf(int status);
/* Prints the success message on status 0; returns the status. */
int SucceedsWith(int status, int message);

/* applying.cpp: applies the settings to the record in memory; accepted counts those applied. */
int addSettingsToConfiguration(LogCfg *record, const SettingData *settings, int count, int *accepted);
void PrintErrorInvalidValueForSetting(const char *key);
/* The key as the user typed it, or the table's text for a key of the table. */
const char *SettingKey(const SettingData *setting);

/* adding.cpp */
int InstallConfig(void);
/* Stores a changed record (as a log set's when asLogSet); true when the library stored it. */
bool StoreRecord(LogCfg *record, bool asLogSet);

/* removing.cpp */
int UnInstallConfig(void);
int RemoveProduct(uint64_t productId);

/* deleting.cpp: OP_DELETE, refused while the product has originators. */
int DeleteProduct(void);

/* hostwide.cpp: OP_ADD_GLOBAL_SETTINGS (adding true) and OP_REMOVE_GLOBAL_SETTINGS. */
int HostWideRequest(bool adding);

/* listing.cpp */
int ListConfiguration(void);

/* report.cpp */
int ListCfg(uint64_t productId, uint64_t originatorId);
/* A stored text as a listing shows it: each control byte, tab included, as \xHH, so that
 * whoever may write a product's file cannot steer the administrator's terminal. */
std::string ListedText(const char *text);
int ListLogSetCfg(uint64_t productId, const char *logSetName);

#endif

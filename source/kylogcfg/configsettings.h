/* Editing and listing operations that run the one operation the front end selected. */
#ifndef KYLOGCFG_CONFIGSETTINGS_H
#define KYLOGCFG_CONFIGSETTINGS_H

#include <stdint.h>

#include "kylogcfg.h"

/* Takes its request from gArgData, so validation must have filled that in first. The result is the
   raw status and still needs ExitStatusOf: 0x100, for example, has zero low bits and would reach
   the parent as success. */
int ConfigureSettings(void);

/* adding */
int InstallConfig(void);
int EditProduct(uint64_t productId, const char *names, const char *configPath);
int EditOriginatorSettings(LogCfg *record);
int readAllConfigurations(LogCfg **records, uint64_t *count);
int addSettingsToConfiguration(LogCfg *record, const SettingData *settings, int count);
void PrintErrorInvalidValueForSetting(const char *key);

/* removing */
int UnInstallConfig(void);
/* DeleteProduct also calls this when the library reports no product or no path, and a nonzero
   result there suppresses the closing message. */
int RemoveProduct(uint64_t productId);
/* Not the function DeleteProduct calls: deleting.cpp defines its own in an unnamed namespace, and
   declaring this one there too would make that call ambiguous. */
int DeleteConfig(void);
int RemoveOriginatorCfg(uint64_t productId, uint64_t originatorId);
int RemoveLogSetCfg(uint64_t productId, const char *logSetName);
int readConfiguration(uint64_t productId, uint64_t originatorId, LogCfg *record);
int RemoveOriginatorSettings(LogCfg *record);
int removeSettingsFromConfiguration(LogCfg *record, const SettingData *settings, int count);

/* listing */
int ListConfiguration(void);
int ListAllProducts(void);
int ListAllOriginators(uint64_t productId);
int ListCfg(uint64_t productId, uint64_t originatorId);
int ListLogSetCfg(uint64_t productId, const char *logSetName);

#endif

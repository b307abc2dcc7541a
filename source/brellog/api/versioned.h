/* Calls of the C interface that exist in more than one form, one per symbol version of
 * brellog.map: a form is a function of its own, exported under the call's name at its node.
 * "name@@NODE" is the form that a program linked now gets; "name@NODE" one kept for the
 * programs linked against an older library. The function's own name starts with
 * "brellog_", which the map leaves unexported. In a static link the default form alone
 * answers to the call's name.
 * SPDX-License-Identifier: MIT */
#ifndef BRELLOG_API_VERSIONED_H
#define BRELLOG_API_VERSIONED_H

#define BRELLOG_EXPORT_AS(function, versionedName) __asm__(".symver " #function ", " versionedName)

#endif

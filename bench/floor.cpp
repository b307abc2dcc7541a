/* The floor of a run: a program that links the same ICU libraries as the tool, in the
 * same way (shared, or all static with KYLOG_STATIC), sets the locale, opens a Unicode
 * stream on standard output and prints one line through it. bench/compare.py measures
 * the tool against it, so that the loader's and ICU's own start-up are told apart from
 * what the tool itself does.
 * SPDX-License-Identifier: MIT */
#include <locale.h>
#include <stdio.h>

#include <unicode/ustdio.h>

int main() {
    setlocale(LC_ALL, "");
    UFILE *out = u_finit(stdout, nullptr, nullptr);
    if (out == nullptr) return 1;
    u_fprintf(out, "%s\n", "floor");
    u_fclose(out);
    return 0;
}

#pragma once
// Host-side options of the UTF-8 window library, for the test host and its tests: what IsUnicode
// answers, and stand-ins for the two calls that would block a test run (the file dialog waits
// for a person, ShellExecute opens another program).
#include "tessaphon/utf8api.h"

extern "C" {
// What IsUnicode answers (1 by default); 0 sends file names through the ANSI code page.
UTF8API_EXPORT void utf8api_set_unicode(int answer);

// uGetOpenFileName: mode 0 shows the real dialog (the default); 1 answers at once as if `path`
// (UTF-8) was chosen and OK pressed; 2 answers at once as if Cancel was pressed.
UTF8API_EXPORT void utf8api_stub_file_dialog(int mode, const char* path);
// Calls of uGetOpenFileName so far, and the texts of the last one: 0 filter, 1 default extension,
// 2 title, 3 the path it proposed, 4 the initial folder ("" when none was passed).
UTF8API_EXPORT int utf8api_file_dialog_calls();
UTF8API_EXPORT const char* utf8api_last_file_dialog(int field);

// uShellExecute: 1 records the call instead of opening anything (and answers success), 0 opens
// for real (the default).
UTF8API_EXPORT void utf8api_stub_shell(int on);
// Calls of uShellExecute so far, and the file of the last one ("" when none).
UTF8API_EXPORT int utf8api_shell_calls();
UTF8API_EXPORT const char* utf8api_last_shell_file();
}

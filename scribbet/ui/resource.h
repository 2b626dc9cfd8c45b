// Dialog templates and control ids of the component's resources. Plain macros: the resource
// compiler reads this file too.
#pragma once

// Templates.
#define IDD_PREFS_PAGE 102
#define IDD_HELP_WINDOW 152

// Preferences page: check boxes, each bound to one integer setting.
#define IDC_WRITE_TXT 1017
#define IDC_ON_INIT 1018
#define IDC_ON_QUIT 1019
#define IDC_ON_PRE 1020
#define IDC_ON_VOL_CHG 1023
#define IDC_ON_FLOW_CHANGE 1024
#define IDC_WRITE_ONSTOP 1025
#define IDC_WRITE_ONPAUSE 1027
#define IDC_WRITE_ONSTOPTRACK 1030
#define IDC_TIMER_SETTING 1033
#define IDC_WRITE_ON_STRING_CHANGE 1034
#define IDC_WRITE_ONUNPAUSE 1039
#define IDC_ON_SAC_CHANGE 1041
#define IDC_SMART_TIMER 1044
#define IDC_PLUGIN_ON 1045
#define IDC_USE_TITLEFORMAT 1046
// Added after the first 16; a new id, so that every earlier control keeps its own.
#define IDC_REPLACE_IN_ONE_STEP 1047

// Preferences page: boxes and lists.
#define IDC_PATH_BOX 1006
#define IDC_SCRIPT_BOX 1021
#define IDC_ENCODING_LIST 1029
#define IDC_SEPARATOR_BOX 1031
#define IDC_TIMER_BOX 1036
#define IDC_SCRIPT_TABS 1037
#define IDC_WRITE_MODE_LIST 1043

// Preferences page: buttons.
#define IDC_WRITE_NOW 1022
#define IDC_OPEN_FILE 1026
#define IDC_CLEAR_FILE 1032
#define IDC_RESET 1038
#define IDC_SHOW_HELP 1040
#define IDC_BROWSE 1042

// Help window: its one text box (the same number as the main switch on the page).
#define IDC_HELP_TEXT 1045

// The page of the extra output files, under the main page in the host's tree.
#define IDD_OUTPUTS_PAGE 103
#define IDC_OUTPUT_LIST 1050
#define IDC_OUTPUT_ADD 1051
#define IDC_OUTPUT_DUPLICATE 1052
#define IDC_OUTPUT_REMOVE 1053
#define IDC_PRESET_OVERLAY 1054
#define IDC_PRESET_WIDGET 1055
#define IDC_PRESET_LOG 1056
#define IDC_OUTPUT_ON 1057
#define IDC_OUTPUT_PATH 1058
#define IDC_OUTPUT_BROWSE 1059
#define IDC_OUTPUT_ENCODING 1060
#define IDC_OUTPUT_MODE 1061
#define IDC_OUTPUT_SEPARATOR 1062
#define IDC_OUTPUT_REPLACE 1063
#define IDC_OUTPUT_TITLEFORMAT 1064
#define IDC_OUTPUT_TABS 1065
#define IDC_OUTPUT_SCRIPT 1066
#define IDC_OUTPUT_WRITE_NOW 1067
#define IDC_OUTPUT_OPEN_FILE 1068
#define IDC_OUTPUT_CLEAR_FILE 1069
#define IDC_OUTPUT_HELP 1070

// The page of the cover image output, under the main page beside the page of more files.
#define IDD_COVER_PAGE 104
#define IDC_COVER_ON 1080
#define IDC_COVER_FILE 1081
#define IDC_COVER_BROWSE 1082
#define IDC_COVER_NAMES 1083
#define IDC_COVER_PLACEHOLDER 1084
#define IDC_COVER_PLACEHOLDER_BROWSE 1085
#define IDC_COVER_HELP 1086

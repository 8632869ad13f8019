// Resource and control IDs of QueueSaver.scr, shared by the .rc and the code.
#pragma once

// The name the screen saver settings list shows (string 1 by the system's convention).
#define IDS_DESCRIPTION 1
// The program's icon (ID 100, where the system looks for a screen saver's icon).
#define IDI_APP 100

// Form2's controls; OK and Cancel carry the dialog IDs so Enter and Esc reach them.
#define IDC_COMMAND1 1
#define IDC_COMMAND2 2
#define IDC_LABEL1 101
#define IDC_LABEL2 102
#define IDC_LABEL3 103

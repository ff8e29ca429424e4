// The task entry points the batch run calls, each without arguments. They
// open what they need, report what they cannot open, and return.
#pragma once

void BuildLastCallers();       // L
void BuildUserStatistics();    // S
void BuildFileStatistics();    // S
void DrawUsageGraph();         // G
void SortAndPackUserBase();    // E
void UpdateActivityFile();     // E
void RunLevelUpdate();         // E
void SendBirthdayGreetings();  // E
void SendNewUserGreetings();   // E
// The interactive setup program; start mode 0 normal, 14 user editor.
void RunSetup(int startMode);

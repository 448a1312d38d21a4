// The "Printing Report" notices of the report destination menus DEPT_RPT,
// RPT_MAKE and RPT_VENDER (app/procedures.h).
//
// Each menu asks where its report goes: printer 1, printer 2 or the text
// file; Enter on an item shows the notice, runs the report for that
// destination and comes back to the menu; "Return To Main Menu", Esc and
// Ctrl-Esc leave it. F1 shows the help topic "REPORTS".
//
//   DEPT_RPT    notices DMM, DMM2, DMM_TEXT   reports REPORT_D, REPORT_D2, REPORT_DT
//   RPT_MAKE    notices RMM, RMM2, RMM_TEXT   reports REPORT_M, REPORT_M2, REPORT_MT
//   RPT_VENDER  notices VMM, VMM2, VMM_TEXT   reports REPORT_V, REPORT_V2, REPORT_VT
#pragma once

namespace lenslog {

void DMM();
void DMM2();
void DMM_TEXT();
void RMM();
void RMM2();
void RMM_TEXT();
void VMM();
void VMM2();
void VMM_TEXT();

}  // namespace lenslog

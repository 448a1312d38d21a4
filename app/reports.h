// The report procedures: each prints one report to one destination, from
// the equipment file walked in key order, and returns when it is done or
// when the operator pressed Ctrl-Esc.
//
//   REPORT_D,  REPORT_D2,  REPORT_DT   by department: "lpt1", "lpt2", "DEPT.TXT"
//   REPORT_M,  REPORT_M2,  REPORT_MT   by make:       "lpt1", "lpt2", "make.txt"
//   REPORT_V,  REPORT_V2,  REPORT_VT   vendors:       "lpt1", "lpt2", "vendor.txt"
//
// Text files are written in the current directory, afresh each time.
// REPORT_DEVICE is left naming the destination; the record buffer ITM holds
// again the record that was current before.
#pragma once

namespace lenslog {

void REPORT_D();
void REPORT_D2();
void REPORT_DT();
void REPORT_M();
void REPORT_M2();
void REPORT_MT();
void REPORT_V();
void REPORT_V2();
void REPORT_VT();

}  // namespace lenslog

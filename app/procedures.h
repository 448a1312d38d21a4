// The application's procedures: each runs one screen of the program and
// returns to its caller when the operator leaves it. None takes arguments;
// they share the record buffers and globals of app/declarations.h.
//
// The main menu calls the three browse lists, the three report destination
// menus and the utilities menu; the browse lists call the equipment form.
//
// REQUIRES (every procedure): both data files open and the terminal
// session started.
#pragma once

namespace lenslog {

// The main menu. Returns when the operator quits; the program then ends.
void MAIN();

// The browse lists: equipment by make, by department and by vendor.
void MAKE_SHO();
void SHO_DEPT();
void SHO_VENDER();

// The equipment form, in the mode ACTION asks (1 add, 2 change, 3 delete).
// On return ACTION is 0 when the record was written.
void DATA_UPD();

// The report destination menus: by make, by department and of vendors.
void RPT_MAKE();
void DEPT_RPT();
void RPT_VENDER();

// The utilities menu.
void OPT_MENU();

// The owner form: the owner's name and company in the control file.
void UPD_CONTROL();

}  // namespace lenslog

// The entry loop and the statements around it.
//
// Each call of Accept() runs fields of the current screen, starting from
// its next field, until one field is completed in the forward direction,
// and returns that field's number. The procedure then looks at the field
// number, LastKey() and, for menus and lists, Choice(), and decides what
// happens next (Select() another field, Accept() again, or return).
//
// Fields are numbered from 1 in screen order: entry fields, menus, pause
// fields, list selectors and text boxes. An entry field without a picture
// is a pseudo-field: it completes at once and is never visited, so that a
// procedure learns from its number where in a form the operator is.
#pragma once

#include <optional>
#include <string_view>

#include "screen/field_keys.h"

namespace lenslog {

// Runs fields until one completes forward and returns its number; 0 when
// the screen has no fields. Halts with 58 "NO OPEN SCREEN" when no screen
// is open.
int Accept();

// The number of the field last completed; 0 when no screen is open.
int FieldCompleted();
// The number of the field the loop runs next; 0 after the last field (and
// when no screen is open).
int NextField();

// Makes a field the next one. Above 0: the field number (beyond the last:
// the last field). 0: the field last completed. Below 0: the field last
// completed plus (n + 16384), so -16384 is that field again and -16385 the
// one before it. Selecting the field last completed ends a run-through.
void Select(int field);
// Select without a field: the run-through. Every field the loop runs from
// now on behaves as if Enter were pressed at once (a required field that is
// blank still waits); the last key code becomes 0.
void SelectRunThrough();

// Field ranges for Erase, Display and Update: first and last in either
// order; only first: that field alone; neither: every field; numbers below
// 1 count as 1; numbers below 0 are relative to the field last completed as
// for Select(). Pause fields are passed over, list fields keep their
// variables.
//
// EraseFields blanks each field on the screen and clears its variable;
// DisplayFields shows each variable's value in its field; UpdateFields
// takes each field's shown value into its variable.
void EraseFields(std::optional<int> first = {}, std::optional<int> last = {});
void DisplayFields(std::optional<int> first = {}, std::optional<int> last = {});
void UpdateFields(std::optional<int> first = {}, std::optional<int> last = {});

}  // namespace lenslog

/*
 * Makes up plausible equipment items from fixed tables and a seeded generator. Next draws one
 * whole row from the model table and one from the vendor table, so that details which belong
 * together agree, and adds drawn numbers for the serial, account, cost and date. Each draw goes
 * through Random, which moves state_ on, so an item depends on the seed and on how many draws came
 * before it.
 */
#include "tools/sample/sample_equipment.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

#include "base/decimal.h"
#include "picture/calendar.h"
#include "picture/picture.h"

namespace lenslog {
namespace {

struct Model {
  std::string_view make, model, description;
  // Both ends are included. high_cost must not be below low_cost: high_cost - low_cost + 1 is the
  // count passed to Below, which divides by it.
  int low_cost, high_cost;  // whole dollars
  std::string_view serial_prefix;
};

// Next picks a row by remainder over the table's size, so adding, removing or moving rows changes
// the items an existing seed gives.
constexpr Model kModels[] = {
    {"Nikon", "F3HP", "35mm SLR body", 450, 900, "F3"},
    {"Nikon", "FM2", "35mm SLR body", 300, 550, "FM"},
    {"Nikon", "Nikkor 105/2.5", "portrait lens", 250, 420, "NK"},
    {"Canon", "F-1", "35mm SLR body", 400, 850, "CF"},
    {"Canon", "AE-1 Program", "35mm SLR body", 180, 320, "CA"},
    {"Canon", "EOS 620", "35mm autofocus body", 500, 780, "EO"},
    {"Hasselblad", "500C/M", "medium format body", 900, 1600, "UE"},
    {"Hasselblad", "Planar 80/2.8", "standard lens 6x6", 700, 1200, "HP"},
    {"Mamiya", "RB67 Pro S", "medium format body", 800, 1400, "RB"},
    {"Mamiya", "C330", "twin lens reflex", 350, 600, "C3"},
    {"Leica", "M6", "rangefinder body", 1100, 1900, "M6"},
    {"Pentax", "K1000", "student SLR body", 150, 260, "PK"},
    {"Sinar", "P2", "4x5 view camera", 2500, 4200, "SP"},
    {"Calumet", "CC-400", "4x5 monorail camera", 600, 1100, "CC"},
    {"Omega", "D5XL", "4x5 enlarger", 900, 1500, "OD"},
    {"Beseler", "23C II", "35mm/6x7 enlarger", 350, 650, "B2"},
    {"Bogen", "3021", "tripod legs", 90, 160, "BG"},
    {"Speedotron", "2403", "studio power pack", 800, 1300, "SB"},
    {"Norman", "P2000D", "studio power pack", 700, 1200, "NP"},
    {"Gossen", "Luna-Pro", "hand-held light meter", 110, 190, "GL"},
    {"Sekonic", "L-398", "incident light meter", 70, 120, "SL"},
    {"Kodak", "Carousel 4400", "slide projector", 200, 380, "KC"},
    {"Polaroid", "600SE", "instant camera", 600, 950, "PS"},
    {"Jobo", "CPP-2", "film processor", 1500, 2600, "JC"},
};

struct Vendor {
  std::string_view name, contact, address1, address2, city, state, zip, phone, payment;
};

// An empty address2 still goes through Put, which blanks the field.
constexpr Vendor kVendors[] = {
    {"Midwest Photo Supply", "Dale Kowalski", "1840 Industrial Pkwy", "Suite 200", "Columbus", "OH",
     "43215", "(614) 555-0142", "Net 30"},
    {"Calumet Photographic", "Rita Alvarez", "890 Supreme Drive", "", "Bensenville", "IL", "60106",
     "(312) 555-0177", "Purchase order"},
    {"Adorama Camera", "Sam Feldman", "42 West 18th Street", "", "New York", "NY", "10011",
     "(212) 555-0118", "Credit card"},
    {"Samy's Camera", "Jenny Park", "431 S. Fairfax Ave", "", "Los Angeles", "CA", "90036",
     "(213) 555-0160", "Net 30"},
    {"Keeble & Shuchat", "Tom Whitaker", "290 California Ave", "", "Palo Alto", "CA", "94306",
     "(415) 555-0123", "Check"},
    {"Helix Camera", "Marcus Bell", "310 S. Racine Ave", "Dock 4", "Chicago", "IL", "60607",
     "(312) 555-0199", "Net 60"},
    {"Photo-Tech Repair", "Ann Lindqvist", "110 Grand Avenue", "", "Saint Paul", "MN", "55102",
     "(612) 555-0134", "Cash"},
};

constexpr std::string_view kDepartments[] = {"Studio", "Darkroom", "Field", "Archive", "Teaching",
                                             "Portrait", "Press", "Catalog", "Video"};

constexpr std::string_view kNotes[] = {
    "Shutter serviced; speeds checked at 1/1000 and 1 s.",
    "Kept in the equipment cage; sign out with the department head.",
    "Light seals replaced. Meter reads half a stop over, allow for it.",
    "Bought with the teaching grant. Insurance rider covers it off site.",
    "Loaned to the press office for the spring term.",
    // Longer than one memo block.
    "Came with two backs, a prism finder, the waist-level finder and a soft case. The second back has a "
    "sticky dark slide and is marked with red tape. Clean the mirror box before every assignment and "
    "log any fault in the equipment book. Warranty card on file.",
};

// Blanks the whole field first, so nothing of an earlier item shows behind a shorter text, then
// copies as much as fits. Longer text is cut, and no terminating zero is added: in a field of 5,
// "OH" becomes "OH" and three blanks.
void Put(char* field, size_t length, std::string_view text) {
  std::fill_n(field, length, ' ');
  std::copy_n(text.begin(), std::min(length, text.size()), field);
}

// Takes the length from the array's type, so it cannot disagree with the field; a plain pointer
// does not match this overload.
template <size_t N>
void Put(char (&field)[N], std::string_view text) {
  Put(field, N, text);
}

}  // namespace

// Each call moves state_ on by one fixed step and returns a scrambled copy of it; the scrambled
// value is not fed back. The arithmetic is unsigned, so overflow simply wraps at 64 bits.
uint64_t SampleEquipment::Random() {
  // splitmix64: the same numbers on every platform.
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void SampleEquipment::Next(ItmRecord& record, char (&notes)[kItmNotesLength]) {
  const Model& model = kModels[Below(std::size(kModels))];
  const Vendor& vendor = kVendors[Below(std::size(kVendors))];
  Put(record.DEPT, kDepartments[Below(std::size(kDepartments))]);
  Put(record.MAKE, model.make);
  Put(record.MODEL, model.model);
  Put(record.DISC, model.description);
  // The number runs from 100000 to 999999 and so has six digits: prefix F3 gives F3100000 to
  // F3999999.
  Put(record.SN, std::string(model.serial_prefix) + std::to_string(100000 + Below(900000)));
  Put(record.VENDER, vendor.name);
  Put(record.CONTACT, vendor.contact);
  Put(record.ADDRESS1, vendor.address1);
  Put(record.ADDRESS2, vendor.address2);
  Put(record.CITY, vendor.city);
  Put(record.STATE, vendor.state);
  Put(record.ZIP, vendor.zip);
  Put(record.PHONE, vendor.phone);
  Put(record.PAYMENT, vendor.payment);
  Put(record.ACCNUMBE, "AC-" + std::to_string(1000 + Below(9000)));
  // The cents come on top of the dollar range: for 450 to 900, Below(451) gives 0 to 450, so cents
  // lies between 45000 and 90099.
  int64_t cents = (model.low_cost + Below(uint32_t(model.high_cost - model.low_cost + 1))) * 100 +
                  Below(100);
  (void)PackDecimal(Decimal::FromCents(cents), {record.COST, sizeof record.COST});
  // Days stop at 28 so that the date exists in every month, February included; years run from 80
  // to 99.
  int32_t day = DayNumber(1 + int(Below(28)), 1 + int(Below(12)), 80 + int(Below(20)));
  Put(record.PURCHASED, Format(pictures::Date1(), day));
  // The note itself is drawn only when the first draw is 0, so items use up different numbers of
  // draws. With six notes, the long one turns up in about 1 item in 18. The empty text blanks all
  // of notes.
  Put(notes, Below(3) == 0 ? kNotes[Below(std::size(kNotes))] : "");
}

}  // namespace lenslog

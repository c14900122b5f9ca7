// The main window's two languages: the English and Russian text of every translated caption
// and hint, and the switch between them.
#pragma once

#include <span>

#include "platform/ctl/controls.h"

class TMFrm;
class TMFrm_Controls;

// How an entry of the caption table is written.
enum class Caption_Rule {
  Both,          // English or Russian text by the language
  English_Only,  // written in the English pass only; in Russian the caption stays as it is
  By_Type_Bit1,  // A2's view item: the alternate texts when A2 carries the generator
};

struct Caption_Text {
  const char* english;
  const char* russian;
};

struct Caption_Entry {
  const char* name;                             // the component's name
  ctl::Control& (*control)(TMFrm_Controls&);    // the component itself
  Caption_Text text;
  Caption_Rule rule = Caption_Rule::Both;
};

// Every translated caption (menu item captions, speed-button and label texts), in the order
// they are written.
std::span<const Caption_Entry> Caption_Table();
// The texts of Menu_CH_A2 on a model without the A2 probe menu (A2 shows the generator).
Caption_Text A2_Generator_Caption();
// Every translated hint.
std::span<const Caption_Entry> Hint_Table();

// Writes the English or the Russian text of every caption and hint. Does not redraw.
void Set_Language(TMFrm& form, bool russian);

// The two items of the Language menu.
void Menu_RussianClick(TMFrm& form);
void Menu_EnglishClick(TMFrm& form);

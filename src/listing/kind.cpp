// Names of the kinds in the outputs.
#include "listing/kind.h"

const kind_info kind_infos[KIND_UNKNOWN] = {
    {" ARC", "arc"},      {" C64", "sda-c64"},  {" C64", "sda-c64"},
    {" C64", "sda-c64"},  {"C128", "sda-c128"}, {" LHA", "lha-sfx"},
    {" LHA", "lha"},      {"Lynx", "lynx"},     {"Lynx", "lynx-basic"},
    {" T64", "t64"},      {" D64", "d64"},      {" X64", "x64"},
    {" P00", "p00"},      {" S00", "s00"},      {" U00", "u00"},
    {" R00", "r00"},      {" D00", "d00"},      {"P00?", "pc64"},
    {" D71", "d71"},      {" D81", "d81"},      {" D80", "d80"},
    {" D82", "d82"},      {" G64", "g64"},      {" ARK", "ark"},
    {" D64", "zipcode"},
    {" NIB", "nib"},      {" NBZ", "nbz"},
};

#pragma once
// The text library: catalog lookup, the placeholder filler and number texts.

#include "catalog.h"
#include "number_text.h"
#include "placeholders.h"

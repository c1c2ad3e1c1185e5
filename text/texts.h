#pragma once
// The text library: catalog lookup, the placeholder filler and number texts.

#include "text/catalog.h"
#include "text/number_text.h"
#include "text/placeholders.h"

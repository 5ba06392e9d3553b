/*
 * Defines the type record that the I18N constructor links in.
 */
#include "I18n/Text.h"

namespace korvane::i18n
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.i18n.Text", Text, Object)

}

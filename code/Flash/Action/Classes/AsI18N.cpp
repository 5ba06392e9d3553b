#include "Flash/Action/Classes/AsI18N.h"

#include <algorithm>
#include <string>
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/AsObject.h"
#include "I18n/Format.h"
#include "I18n/I18N.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsI18N", AsI18N, ActionClass)

namespace
{

// Code units of a formatted text whose passes are not charged.
constexpr uint64_t c_shortText = 4096;

}

Ref<AsI18N> AsI18N::getInstance()
{
	return getSingleInstance<AsI18N>();
}

AsI18N::AsI18N() : ActionClass(L"I18N")
{
}

void AsI18N::createPrototype()
{
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	prototype->setMember(L"format", ActionValue(createNativeMethod(this, &AsI18N::I18N_format)));
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsI18N::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue();
}

void AsI18N::I18N_format(CallArgs& ca)
{
	const uint32_t count = ca.args.size();
	if (count == 0 || count > 5)
	{
		ca.ret = ActionValue(L"");
		return;
	}

	const std::wstring id = ca.args[0].asString();
	std::wstring values[4];
	size_t longestValue = 0;
	uint64_t valuesLength = 0;
	bool valueHasPlaceholder = false;
	for (uint32_t i = 1; i < count; ++i)
	{
		values[i - 1] = ca.args[i].asString();
		longestValue = std::max(longestValue, values[i - 1].size());
		valuesLength += values[i - 1].size();
		valueHasPlaceholder |= values[i - 1].find(L'{') != std::wstring::npos;
	}

	/* The formatter replaces one group per pass, each an opening brace of the text or of a value
	 * put in before; what it may build is charged before it runs, so a script cannot make it build
	 * a text beyond the script's limits.
	 */
	const std::wstring text = i18n::I18N::getInstance().get(id, id);
	const uint64_t groups = valueHasPlaceholder
		? uint64_t(i18n::Format::MaxReplacements)
		: std::min<uint64_t>(std::count(text.begin(), text.end(), L'{'), i18n::Format::MaxReplacements);
	const uint64_t longest = uint64_t(text.size()) + groups * longestValue;
	if (ca.context && !ca.context->admitText(longest))
		return;
	// Each pass searches and shifts the text so far. Over a long text the passes together walk up
	// to this much, which is charged; over a short one they cost no more than a call does.
	if (ca.context && longest > c_shortText && !ca.context->chargeWork(groups * longest))
		return;
	// Besides its passes a call walks the id, the values and the text about three times each: their
	// conversion, the lookups (here and in the formatter, each hashing the id and copying the text),
	// the count of groups and the copy into the result. Charged too, so that a frame of such calls
	// ends at its bound of work rather than running on to its time limit.
	const uint64_t walked = 3 * (uint64_t(id.size()) + valuesLength + text.size());
	if (ca.context && walked > c_shortText && !ca.context->chargeWork(walked))
		return;

	const i18n::Format formatted(id, values[0].c_str(), values[1].c_str(), values[2].c_str(), values[3].c_str());
	ca.ret = ActionValue(formatted.getText());
}

}

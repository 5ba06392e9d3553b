#include "Flash/Action/ActionValue.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include "Core/Misc/String.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionFunction.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/IActionVM.h"
#include "Flash/Action/MemoryAccount.h"
#include "Flash/Action/Classes/Boolean.h"
#include "Flash/Action/Classes/Number.h"
#include "Flash/Action/Classes/String.h"

namespace korvane::flash
{
namespace
{

/* A shared text is one heap block: this header, then the characters and a zero. The count is
 * 32 bits and atomic; at its maximum it sticks, so an over-shared text is kept for good rather
 * than freed while still in use. A text made while a movie's code runs counts against that
 * movie's bound of text until it is freed, whoever holds it then.
 */
struct TextHeader
{
	std::atomic<int32_t> shares;
	uint32_t length;
	MemoryAccount* account;
};

constexpr int32_t c_stuckShares = std::numeric_limits<int32_t>::max();

struct EmptyText
{
	TextHeader header{ c_stuckShares, 0, nullptr };
	wchar_t zero = 0;
};

EmptyText s_emptyText;

TextHeader* headerOf(const wchar_t* text)
{
	return reinterpret_cast<TextHeader*>(const_cast<wchar_t*>(text)) - 1;
}

void shareText(const wchar_t* text)
{
	std::atomic<int32_t>& shares = headerOf(text)->shares;
	int32_t count = shares.load(std::memory_order_relaxed);
	while (count != c_stuckShares && !shares.compare_exchange_weak(count, count + 1, std::memory_order_relaxed))
		;
}

void unshareText(const wchar_t* text)
{
	TextHeader* header = headerOf(text);
	int32_t count = header->shares.load(std::memory_order_relaxed);
	while (count != c_stuckShares)
	{
		if (header->shares.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel))
		{
			if (count == 1)
			{
				MemoryAccount* account = header->account;
				const uint32_t length = header->length;
				header->~TextHeader();
				std::free(header);
				if (account)
					account->refund(length);
			}
			return;
		}
	}
}

}

ActionValue::ActionValue(const wchar_t* text) : m_type(AvtString)
{
	m_object = nullptr;
	assignText(text ? text : L"", text ? std::wcslen(text) : 0);
}

ActionValue::ActionValue(const std::wstring& text) : ActionValue(std::wstring_view(text))
{
}

ActionValue::ActionValue(std::wstring_view text) : m_type(AvtString)
{
	m_object = nullptr;
	const size_t zero = text.find(L'\0');
	assignText(text.data(), zero == std::wstring_view::npos ? text.size() : zero);
}

ActionValue::ActionValue(ActionObject* object) noexcept : m_type(AvtObject)
{
	m_object = object;
	if (m_object)
		m_object->addReference();
}

ActionValue::ActionValue(const ActionValue& value) noexcept : m_type(value.m_type)
{
	m_object = value.m_object;
	acquire();
}

ActionValue::ActionValue(ActionValue&& value) noexcept : m_type(value.m_type)
{
	m_object = value.m_object;
	value.m_type = AvtUndefined;
	value.m_object = nullptr;
}

ActionValue::~ActionValue()
{
	releaseContent();
}

ActionValue& ActionValue::operator=(const ActionValue& value) noexcept
{
	if (this != &value)
	{
		// Take the new content before letting go of the old: the source may live inside it.
		ActionValue copy(value);
		*this = std::move(copy);
	}
	return *this;
}

ActionValue& ActionValue::operator=(ActionValue&& value) noexcept
{
	if (this != &value)
	{
		const Type oldType = m_type;
		ActionObject* const oldObject = m_object;
		m_type = value.m_type;
		m_object = value.m_object;
		value.m_type = AvtUndefined;
		value.m_object = nullptr;

		// Released last, since releasing may destroy objects that refer back to this value.
		ActionValue old;
		old.m_type = oldType;
		old.m_object = oldObject;
	}
	return *this;
}

void ActionValue::acquire() noexcept
{
	if (m_type == AvtString)
		shareText(m_string);
	else if (m_type == AvtObject && m_object)
		m_object->addReference();
}

void ActionValue::releaseContent() noexcept
{
	if (m_type == AvtString)
		unshareText(m_string);
	else if (m_type == AvtObject && m_object)
		m_object->release();
	m_type = AvtUndefined;
	m_object = nullptr;
}

void ActionValue::assignText(const wchar_t* text, size_t length)
{
	if (length == 0 || length > (std::numeric_limits<uint32_t>::max() - sizeof(TextHeader)) / sizeof(wchar_t) - 1)
	{
		m_string = &s_emptyText.zero;
		return;
	}
	void* block = std::malloc(sizeof(TextHeader) + (length + 1) * sizeof(wchar_t));
	if (!block)
	{
		// Out of memory: the value holds the empty text instead, and the script that wanted it stops.
		m_string = &s_emptyText.zero;
		stopRunningScript(ActionContext::inScope(), L"no memory for a text of " + std::to_wstring(length) + L" characters");
		return;
	}
	TextHeader* header = new (block) TextHeader{ 1, uint32_t(length), ActionContext::chargeText(length) };
	wchar_t* characters = reinterpret_cast<wchar_t*>(header + 1);
	std::memcpy(characters, text, length * sizeof(wchar_t));
	characters[length] = 0;
	m_string = characters;
}

std::wstring ActionValue::getWideString() const
{
	return std::wstring(m_string, headerOf(m_string)->length);
}

uint32_t ActionValue::getStringLength() const
{
	return headerOf(m_string)->length;
}

int32_t ActionValue::getStringShareCount() const
{
	return m_type == AvtString ? headerOf(m_string)->shares.load(std::memory_order_relaxed) : 0;
}

float ActionValue::asNumber() const
{
	switch (m_type)
	{
	case AvtBoolean:
		return m_boolean ? 1.0f : 0.0f;
	case AvtNumber:
		return m_number;
	default:
		return 0.0f;
	}
}

bool ActionValue::asBoolean() const
{
	switch (m_type)
	{
	case AvtBoolean:
		return m_boolean;
	case AvtNumber:
		return m_number != 0.0f;
	case AvtString:
		return std::wcscmp(m_string, L"true") == 0;
	case AvtObject:
		return m_object != nullptr;
	default:
		return false;
	}
}

std::wstring ActionValue::asString() const
{
	switch (m_type)
	{
	case AvtBoolean:
		return m_boolean ? L"true" : L"false";
	case AvtNumber:
		return core::toString(m_number);
	case AvtString:
		return getWideString();
	case AvtObject:
		return m_object ? m_object->toString() : L"null";
	default:
		return L"undefined";
	}
}

Ref<ActionObject> ActionValue::asObject() const
{
	switch (m_type)
	{
	case AvtBoolean:
		return Ref<ActionObject>(new Boolean(m_boolean));
	case AvtNumber:
		return Ref<ActionObject>(new Number(m_number));
	case AvtString:
		// The box copies the text (a method called on a string): work of the running script.
		chargeRunningScript(getStringLength());
		return Ref<ActionObject>(new String(getWideString()));
	case AvtObject:
		return Ref<ActionObject>(m_object);
	default:
		return nullptr;
	}
}

Ref<ActionFunction> ActionValue::getFunction() const
{
	// Only an object can be a function: boxing a primitive first would be wasted.
	if (m_type != AvtObject)
		return nullptr;
	return Ref<ActionFunction>(checkedCast<ActionFunction>(m_object));
}

const ActionValue& ActionValue::undefined()
{
	static const ActionValue s_undefined;
	return s_undefined;
}

int32_t truncateToInt32(float value)
{
	if (std::isnan(value))
		return 0;
	if (value >= 2147483648.0f)
		return std::numeric_limits<int32_t>::max();
	if (value <= -2147483648.0f)
		return std::numeric_limits<int32_t>::min();
	return int32_t(value);
}

int64_t truncateToInt64(float value)
{
	if (!(std::fabs(value) < 9223372036854775808.0f))
		return 0;
	return int64_t(value);
}

}

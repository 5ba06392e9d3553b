#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include "Core/Ref.h"

namespace korvane::flash
{

class ActionObject;
class ActionFunction;

/*! One datum of a movie script: undefined, boolean, number (a 32-bit float), shared text, or
 * object (a null object pointer is the script's null). Copying is cheap: texts are shared by
 * a count, objects by their reference count.
 *
 * Conversions never fail; strings are never parsed into numbers, and only the text "true" is
 * true.
 */
class ActionValue
{
public:
	//! Longest text that script operations build (concatenation, joins); longer results are refused.
	static constexpr uint32_t c_maxTextLength = 1024 * 1024;

	enum Type : int32_t
	{
		AvtUndefined = 0,
		AvtBoolean = 1,
		AvtNumber = 2,
		AvtString = 3,
		AvtObject = 4
	};

	ActionValue() noexcept : m_type(AvtUndefined) { m_object = nullptr; }

	explicit ActionValue(bool value) noexcept : m_type(AvtBoolean) { m_object = nullptr; m_boolean = value; }

	explicit ActionValue(float value) noexcept : m_type(AvtNumber) { m_object = nullptr; m_number = value; }

	//! Characters up to the first zero.
	explicit ActionValue(const wchar_t* text);

	//! Characters up to the first zero character.
	explicit ActionValue(const std::wstring& text);

	explicit ActionValue(std::wstring_view text);

	//! The script's null.
	explicit ActionValue(std::nullptr_t) noexcept : m_type(AvtObject) { m_object = nullptr; }

	explicit ActionValue(ActionObject* object) noexcept;

	template <typename T>
	explicit ActionValue(const Ref<T>& object) noexcept : ActionValue(static_cast<ActionObject*>(object.ptr())) {}

	ActionValue(const ActionValue& value) noexcept;

	ActionValue(ActionValue&& value) noexcept;

	~ActionValue();

	ActionValue& operator=(const ActionValue& value) noexcept;

	ActionValue& operator=(ActionValue&& value) noexcept;

	Type getType() const { return m_type; }

	bool isUndefined() const { return m_type == AvtUndefined; }
	bool isBoolean() const { return m_type == AvtBoolean; }
	bool isNumber() const { return m_type == AvtNumber; }
	bool isString() const { return m_type == AvtString; }
	bool isObject() const { return m_type == AvtObject; }

	// Payload as stored; the caller tests the kind first.
	bool getBoolean() const { return m_boolean; }
	float getNumber() const { return m_number; }
	const wchar_t* getString() const { return m_string; }
	ActionObject* getObject() const { return m_object; }

	//! Copy of a string value's text; the caller guarantees the kind.
	std::wstring getWideString() const;

	//! Code units of a string value's text; the caller guarantees the kind.
	uint32_t getStringLength() const;

	//! A string value's text, shared, valid while the value holds it; the caller guarantees the kind.
	std::wstring_view getStringView() const { return std::wstring_view(m_string, getStringLength()); }

	float asNumber() const;
	bool asBoolean() const;
	std::wstring asString() const;

	//! The object itself, or a new box for a boolean, number or string; empty for undefined and null.
	Ref<ActionObject> asObject() const;

	ActionValue toNumber() const { return ActionValue(asNumber()); }
	ActionValue toBoolean() const { return ActionValue(asBoolean()); }
	ActionValue toString() const { return ActionValue(asString()); }

	//! asObject when that is a function, else empty.
	Ref<ActionFunction> getFunction() const;

	//! The shared count of a string value's text (for tests and diagnostics); 0 for other kinds.
	int32_t getStringShareCount() const;

	//! One value that stays undefined, for readers that ask past the end of something.
	static const ActionValue& undefined();

private:
	void acquire() noexcept;
	void releaseContent() noexcept;
	void assignText(const wchar_t* text, size_t length);

	Type m_type;
	union
	{
		bool m_boolean;
		float m_number;
		const wchar_t* m_string;
		ActionObject* m_object;
	};
};

/*! Script number to integer, truncated toward zero. NaN gives 0; values beyond the range
 * saturate at its ends, so the sign survives.
 */
int32_t truncateToInt32(float value);

//! As truncateToInt32 to 64 bits, except that NaN, the infinities and magnitudes of 2^63 or more give 0.
int64_t truncateToInt64(float value);

}

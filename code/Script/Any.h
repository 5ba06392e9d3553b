#pragma once

#include <cstdint>
#include <string>
#include "Core/Object.h"
#include "Core/Ref.h"

namespace korvane::script
{

/*! The value in which every argument and result crosses between native code and scripts: void,
 * boolean, 32-bit integer, 32-bit float, shared text or object. Text is kept once in a
 * zero-terminated UTF-16 buffer behind a 16-bit share count, and copies share it; an object is
 * held by a holder from AnyRefPool that owns one reference. The payload is as wide as a pointer.
 *
 * Values are made and destroyed on the main thread only.
 */
class Any
{
public:
	enum Type : int32_t
	{
		AtVoid = 0,
		AtBoolean = 1,
		AtInteger = 2,
		AtFloat = 3,
		AtString = 4,
		AtObject = 5
	};

	Any() noexcept : m_type(AtVoid) { m_data.pointer = nullptr; }

	explicit Any(bool value) noexcept : m_type(AtBoolean) { m_data.pointer = nullptr; m_data.boolean = value; }

	explicit Any(int32_t value) noexcept : m_type(AtInteger) { m_data.pointer = nullptr; m_data.integer = value; }

	explicit Any(float value) noexcept : m_type(AtFloat) { m_data.pointer = nullptr; m_data.real = value; }

	//! Copies the text into a new shared buffer; void when no memory is left for it.
	explicit Any(const std::wstring& value);

	explicit Any(const wchar_t* value);

	//! An object value, also for null.
	explicit Any(Object* object);

	template <typename T>
	explicit Any(const Ref<T>& object) : Any(static_cast<Object*>(object.ptr())) {}

	Any(const Any& other);

	Any(Any&& other) noexcept : m_type(other.m_type), m_data(other.m_data)
	{
		other.m_type = AtVoid;
		other.m_data.pointer = nullptr;
	}

	~Any() { if (m_type >= AtString) release(); }

	Any& operator=(const Any& other);

	Any& operator=(Any&& other) noexcept;

	Type getType() const { return m_type; }

	bool isVoid() const { return m_type == AtVoid; }

	//! Conversions of the held value; text is parsed, and what cannot be read gives 0, false or NaN.
	bool getBoolean() const { return m_type == AtBoolean ? m_data.boolean : convertToBoolean(); }

	//! A float is truncated toward zero and held within the 32-bit range (NaN gives 0).
	int32_t getInteger() const { return m_type == AtInteger ? m_data.integer : convertToInteger(); }

	//! Numbers from scripts are floats: read on every call, so the held case is inline.
	float getFloat() const { return m_type == AtFloat ? m_data.real : convertToFloat(); }

	std::wstring getWideString() const;

	Ref<Object> getObject() const;

	//! The held object without adding a reference; null for every other kind.
	Object* getObjectPointer() const { return m_type == AtObject ? m_data.holder->ptr() : nullptr; }

private:
	union Data
	{
		bool boolean;
		int32_t integer;
		float real;
		char16_t* text;
		Ref<Object>* holder;
		void* pointer;
	};

	Type m_type;
	Data m_data;

	void release() noexcept;

	bool convertToBoolean() const;

	int32_t convertToInteger() const;

	float convertToFloat() const;

	void copyFrom(const Any& other);
};

}

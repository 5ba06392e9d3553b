#pragma once

#include <string>

namespace korvane
{

class Guid;
class TypeInfo;

/*! Names one value for a serializer, for the time of one call:
 *
 *     serializer >> Member<int32_t>(L"count", m_count);
 *
 * The same description serves writing (the value is stored) and reading (the value is filled).
 */
template <typename T>
class Member
{
public:
	Member(const wchar_t* name, T& value) : m_name(name), m_value(&value) {}

	const wchar_t* getName() const { return m_name; }

	T& operator*() const { return *m_value; }

	T* operator->() const { return m_value; }

private:
	const wchar_t* m_name;
	T* m_value;
};

/*! A float with the range its owner declares for it (for editors and the text forms); no
 * serializer clamps the value to it.
 */
template <>
class Member<float>
{
public:
	static constexpr float MaxLimit = 3.4028235e38f;

	Member(const wchar_t* name, float& value, float lower = -MaxLimit, float upper = MaxLimit)
	:	m_name(name)
	,	m_value(&value)
	,	m_lower(lower)
	,	m_upper(upper)
	{
	}

	const wchar_t* getName() const { return m_name; }

	float& operator*() const { return *m_value; }

	float getLowerLimit() const { return m_lower; }

	float getUpperLimit() const { return m_upper; }

private:
	const wchar_t* m_name;
	float* m_value;
	float m_lower;
	float m_upper;
};

/*! Wide text; verbatim text (several lines, markup) is kept apart by the XML writer. */
template <>
class Member<std::wstring>
{
public:
	Member(const wchar_t* name, std::wstring& value, bool verbatim = false)
	:	m_name(name)
	,	m_value(&value)
	,	m_verbatim(verbatim)
	{
	}

	const wchar_t* getName() const { return m_name; }

	std::wstring& operator*() const { return *m_value; }

	std::wstring* operator->() const { return m_value; }

	bool isVerbatim() const { return m_verbatim; }

private:
	const wchar_t* m_name;
	std::wstring* m_value;
	bool m_verbatim;
};

/*! A GUID, optionally naming the type of the asset it refers to. The type is for editors only:
 * it is neither stored nor checked.
 */
template <>
class Member<Guid>
{
public:
	Member(const wchar_t* name, Guid& value, const TypeInfo* type = nullptr)
	:	m_name(name)
	,	m_value(&value)
	,	m_type(type)
	{
	}

	const wchar_t* getName() const { return m_name; }

	Guid& operator*() const { return *m_value; }

	Guid* operator->() const { return m_value; }

	const TypeInfo* getType() const { return m_type; }

private:
	const wchar_t* m_name;
	Guid* m_value;
	const TypeInfo* m_type;
};

}

/*
 * Builds the shared dictionary holder on first request and registers it for destruction with the
 * other singletons. Lookups and merges go through to its one Dictionary.
 */
#include "I18n/I18N.h"

#include "Core/Singleton/SingletonRegistry.h"
#include "I18n/Dictionary.h"
#include "I18n/Text.h"

namespace korvane::i18n
{
namespace
{

std::atomic<I18N*> s_instance = nullptr;

}

I18N& I18N::getInstance()
{
	return makeSingleton(s_instance, [] {
		auto* i18n = new I18N();
		SingletonRegistry::getInstance().add(i18n);
		return i18n;
	});
}

std::wstring I18N::get(const std::wstring& id, const std::wstring& defaultText) const
{
	std::wstring text;
	return m_dictionary->get(id, text) ? text : defaultText;
}

void I18N::merge(const Dictionary* dictionary)
{
	for (const auto& [id, text] : dictionary->getMap())
	{
		// The first text merged for an id wins, so merge order sets priority.
		if (!m_dictionary->has(id))
			m_dictionary->set(id, text);
	}
}

void I18N::destroy()
{
	// Cleared before the delete, so getInstance cannot return a freed object.
	if (s_instance == this)
		s_instance = nullptr;
	delete this;
}

I18N::I18N()
:	m_dictionary(new Dictionary())
{
	// Linked wherever localisation is: stored data may name the text type.
	forceLinkType(Text::getClassTypeInfo());
}

I18N::~I18N() = default;

}

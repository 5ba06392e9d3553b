#pragma once

#include <string>

#include "Core/Ref.h"
#include "Core/Singleton/IRegisteredSingleton.h"

namespace korvane::i18n
{

class Dictionary;

/*! The process-wide dictionary of visible texts, made empty on first use and destroyed with
 * the other singletons at exit. Entries are only ever added. Used from the main thread.
 */
class I18N : public IRegisteredSingleton
{
public:
	static I18N& getInstance();

	//! The id's text, or `defaultText` when the id has none.
	std::wstring get(const std::wstring& id, const std::wstring& defaultText) const;

	//! Adds the entries whose ids are not here yet; texts already here stay.
	void merge(const Dictionary* dictionary);

	void destroy() override;

private:
	Ref<Dictionary> m_dictionary;

	I18N();

	~I18N() override;
};

}

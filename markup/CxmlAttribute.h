#pragma once
// One attribute of a markup element that no typed element class took over: its name and its value
// text exactly as they were read or given (ISO-8859-1 bytes, unescaped).
#include <string>

class CxmlAttribute {
public:
  CxmlAttribute(std::string name, std::string value)
      : m_name(std::move(name)), m_value(std::move(value)) {}

  const std::string& GetName() const { return m_name; }
  const std::string& GetValue() const { return m_value; }

private:
  std::string m_name;
  std::string m_value;
};

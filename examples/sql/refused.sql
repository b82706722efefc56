-- Queries outside the translated subset are refused: a comparison other
-- than "=" ends the run with status 4.
DATALOG-SCHEMA works(person, dept), unit(name, city);
SELECT person FROM works, unit WHERE dept < name;

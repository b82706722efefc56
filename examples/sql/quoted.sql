-- A constant in quotes is not part of the translated SQL: the reader stops
-- at it with a syntax error (status 1). Compare with a constant in a
-- main-language rule instead.
DATALOG-SCHEMA works(person, dept);
SELECT person FROM works WHERE dept = 'it';

-- Who works in which city? A .sql file declares the relations it reads
-- (with the names of their columns), then queries them.
DATALOG-SCHEMA works(person, dept), unit(name, city);
SELECT person, city FROM works, unit WHERE dept = name;

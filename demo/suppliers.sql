-- The demo supplier database: the host's Customers table with a few suppliers.
CREATE TABLE Customers (
  NAID INTEGER,
  NABusName VARCHAR(50),
  NAUserRef VARCHAR(10),
  NARecType VARCHAR(5),
  NASeq VARCHAR(10),
  NASimplexScanning BOOLEAN,
  NAScanning INTEGER
);
INSERT INTO Customers VALUES (1, 'O''Brien Feeds', 'OBR01', 'S', 'A1', 1, 300);
INSERT INTO Customers VALUES (2000000000, 'Smith & Sons', 'SMI01', 'CS', 'A', 0, 301);
INSERT INTO Customers VALUES (42, 'Green Valley Ltd.', 'GRE01', 'SX', 'B7', 1, NULL);
INSERT INTO Customers VALUES (77, 'Crème Agri', 'CRE01', 'C', 'C1', 0, 301);
INSERT INTO Customers VALUES (-15, 'Négoce Fournitures', 'NEG01', 's', 'D1', 1, 300);
INSERT INTO Customers VALUES (503, 'Plain Supplier', NULL, 'S', 'G1', 0, NULL);
INSERT INTO Customers VALUES (504, 'Northern Counties Agricultural and Dairy Merchants', 'LONGREF123', 'CS', 'Z999999999', 1, 301);

import sys
n = int(sys.argv[1]); first = int(sys.argv[2]) if len(sys.argv) > 2 else 1
print("NRCON,DATACON,NUME,RATA,NRRATE,DATARATA1,DATAPEN1")
for i in range(first, first + n):
    print(f"{i},03.04.2018,TITULAR {i},1000,10,01.10.2018,01.11.2018")
